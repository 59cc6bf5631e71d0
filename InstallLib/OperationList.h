#pragma once
// The run's installation operations, owned in the order they were made, and the run's journal, which the
// operations added with AddJournalled write into before each change.
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/RunJournal.h"
#include "InstallLib/OperationWithRollback.h"

// Commit keeps every change; a list destroyed uncommitted destroys its operations newest first, each of
// them undoing its change (unless -noRollback). The journal goes after them, when the run ends.
class OperationList
{
public:
    // Creates the site's journal (RunJournal's constructor); the list holds no operation yet.
    OperationList(std::wstring_view journalName, bool keepConfiguration);
    OperationList(const OperationList&) = delete;
    OperationList& operator=(const OperationList&) = delete;
    ~OperationList();

    // The run's journal, for the changes that are no operation of the list.
    RunJournal& Journal() { return journal; }

    // Makes an operation that journals nothing (its constructor performs the change) and appends it.
    template <class Operation, class... Args> Operation& Add(Args&&... args)
    {
        return Adopt(std::make_unique<Operation>(std::forward<Args>(args)...));
    }

    // Makes an operation that journals its change, given the run's journal as its first argument.
    template <class Operation, class... Args> Operation& AddJournalled(Args&&... args)
    {
        return Adopt(std::make_unique<Operation>(journal, std::forward<Args>(args)...));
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
    // Declared first: destroyed after the operations' rollback.
    RunJournal journal;
    std::vector<std::unique_ptr<OperationWithRollback>> operations;
};
