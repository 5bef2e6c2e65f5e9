/*
 * Starts all four flags as false and leaves copying and moving to the compiler's memberwise
 * versions, so each object keeps its own flags.
 */
#include "userproperties.h"

UserProperties::UserProperties()
    : first(false)
    , second(false)
    , third(false)
    , fourth(false)
{ }

UserProperties::UserProperties(const UserProperties& other) = default;
UserProperties::UserProperties(UserProperties&& other) noexcept = default;
UserProperties& UserProperties::operator=(const UserProperties& other) = default;
UserProperties& UserProperties::operator=(UserProperties&& other) noexcept = default;
