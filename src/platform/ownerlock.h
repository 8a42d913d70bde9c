#pragma once

#include <QString>

// A lock a running process holds on a file or folder it made (flock), so that a later
// start can tell what an ended process left behind: the lock goes with its process,
// whatever the end, and a new process that happens to get the same id does not hold it.
class OwnerLock
{
public:
    OwnerLock() = default;
    ~OwnerLock();
    OwnerLock(OwnerLock&& other) noexcept;
    OwnerLock& operator=(OwnerLock&& other) noexcept;
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    // Takes the lock on the file or folder at path (never through a link). Not held
    // when another process holds it, or when path no longer names what was opened (it
    // was removed or replaced meanwhile).
    static OwnerLock take(const QString& path);

    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};
