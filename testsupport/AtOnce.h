// Two functions started at the same moment, each on a thread of its own: the race tests' starting gun.
#pragma once

#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace testsupport {

template <class Result>
std::pair<Result, Result> AtOnce(const std::function<Result()>& first, const std::function<Result()>& second)
{
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::packaged_task<Result()> firstTask([&] {
        start.wait();
        return first();
    });
    std::packaged_task<Result()> secondTask([&] {
        start.wait();
        return second();
    });
    std::future<Result> firstResult = firstTask.get_future();
    std::future<Result> secondResult = secondTask.get_future();
    std::thread firstThread(std::move(firstTask));
    std::thread secondThread(std::move(secondTask));
    go.set_value();
    firstThread.join();
    secondThread.join();
    return {firstResult.get(), secondResult.get()};
}

} // namespace testsupport
