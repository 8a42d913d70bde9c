/*
 * Ends and moves a lock: the destructor releases it, and a move hands the descriptor over, leaving
 * the source at -1 and unheld.
 */
#include "ownerlock.h"

#include <utility>

OwnerLock::~OwnerLock()
{
    release();
}

OwnerLock::OwnerLock(OwnerLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

OwnerLock& OwnerLock::operator=(OwnerLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}
