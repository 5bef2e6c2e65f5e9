#pragma once

#include "promotionexport.h"

// Four flags the caller may keep with its offer slots; their meaning is the caller's. The library
// itself neither reads nor writes them.
struct PROMOTION_EXPORT UserProperties
{
    UserProperties();
    UserProperties(const UserProperties& other);
    UserProperties(UserProperties&& other) noexcept;
    UserProperties& operator=(const UserProperties& other);
    UserProperties& operator=(UserProperties&& other) noexcept;

    bool first;
    bool second;
    bool third;
    bool fourth;
};
