#pragma once

#include "platform/foundation/Value.h"

/// Reads the device's address book into the contact lists that invitation pages post as
/// their "contacts" form value. This desktop has no address book (`platform::AddressBook`
/// reports itself unavailable), so the lists come back empty, never missing.
class OvAddressBookUtils {
public:
    /// Every e-mail address of every person.
    static platform::Value getArrayOfAddressBookEmailAddresses();
    /// First e-mail address → {"name", "image"}; a later person sharing it wins.
    static platform::Value getArrayOfAddressBookEmailAddressesNamesAndContactIDs();
    /// "%d" of the person's place in the book → {"name", "image", "emaildict", "phonedict"}:
    /// mask 8 adds images, 2 e-mail addresses, 4 phone numbers (only where text messages
    /// can be sent). `requirement` has no effect.
    static platform::Value getArrayOfContactsWith(int mask, int requirement);
};
