#pragma once
// The run's installation operations, owned in the order they were made.
#include <memory>
#include <utility>
#include <vector>

#include "InstallLib/OperationWithRollback.h"

// Commit keeps every change; a list destroyed uncommitted destroys its operations newest first, each of
// them undoing its change (unless -noRollback).
class OperationList
{
public:
    OperationList() = default;
    OperationList(const OperationList&) = delete;
    OperationList& operator=(const OperationList&) = delete;
    ~OperationList();

    // Makes an operation (its constructor performs the change) and appends it.
    template <class Operation, class... Args> Operation& Add(Args&&... args)
    {
        return Adopt(std::make_unique<Operation>(std::forward<Args>(args)...));
    }

    // Appends an operation made elsewhere.
    template <class Operation> Operation& Adopt(std::unique_ptr<Operation> operation)
    {
        Operation& added = *operation;
        operations.push_back(std::move(operation));
        return added;
    }

    // Commits every operation, newest first.
    void Commit();

private:
    std::vector<std::unique_ptr<OperationWithRollback>> operations;
};
