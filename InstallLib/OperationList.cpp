/*
 * Owns the run's operations and undoes or commits them from the newest back to the oldest.
 */
#include "InstallLib/OperationList.h"

OperationList::OperationList(std::wstring_view journalName, bool keepConfiguration)
    : journal(journalName, keepConfiguration)
{}

OperationList::~OperationList()
{
    // Popping fixes the order, which the vector's own destructor leaves unspecified.
    while (!operations.empty())
        operations.pop_back();
}

void OperationList::Commit()
{
    for (auto operation = operations.rbegin(); operation != operations.rend(); ++operation)
        (*operation)->Commit();
}
