#pragma once
// Base of every installation operation: it makes one change to the machine and, unless committed,
// undoes that change when it is destroyed.

class OperationWithRollback
{
public:
    OperationWithRollback() = default;
    virtual ~OperationWithRollback() = default;
    OperationWithRollback(const OperationWithRollback&) = delete;
    OperationWithRollback& operator=(const OperationWithRollback&) = delete;

    // Keeps the change: destruction then changes nothing. Calling it again has no further effect.
    virtual void Commit() { committed = true; }

protected:
    // True when the destructor of an operation whose change is complete (done) must undo it:
    // not committed and -noRollback not given.
    bool RollbackDue(bool done) const;

    bool committed = false;
};
