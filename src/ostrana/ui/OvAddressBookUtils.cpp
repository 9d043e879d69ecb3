/*
 * Turns the people of `AddressBook` into `Value` lists and dictionaries. The three methods read
 * the book afresh on each call and keep nothing between calls. The two that return dictionaries
 * share the helpers for the name and the image address, and differ in what they use as key.
 */
#include "ostrana/ui/OvAddressBookUtils.h"

#include "ostrana/core/OvPrivateSession.h"
#include "platform/services/AddressBook.h"

using platform::AddressBook;
using platform::Value;

namespace {

// The space stays when one half is missing, so a first name alone ends in a space. Both callers
// make sure that at least one half is there.
std::string nameOf(const AddressBook::Person& person) {
    return person.firstName.value_or("") + " " + person.lastName.value_or("");
}

// Callers leave the image out for a record id of -1, so that number does not end up in an address.
std::string imageOf(const AddressBook::Person& person) {
    return "ostrana-contactimage://" + std::to_string(person.recordId);
}

} // namespace

Value OvAddressBookUtils::getArrayOfAddressBookEmailAddresses() {
    Value list = Value::array();
    for (const auto& person : AddressBook::people())
        for (const auto& [label, address] : person.emails)
            list.append(address);
    return list;
}

Value OvAddressBookUtils::getArrayOfAddressBookEmailAddressesNamesAndContactIDs() {
    Value directory = Value::dictionary();
    for (const auto& person : AddressBook::people()) {
        if (person.emails.empty())
            continue;
        // A person without a name or a record id still gets an entry here, an empty one.
        Value entry = Value::dictionary();
        if (person.firstName || person.lastName)
            entry.set("name", nameOf(person));
        if (person.recordId != -1)
            entry.set("image", imageOf(person));
        directory.set(person.emails.front().second, std::move(entry));
    }
    return directory;
}

Value OvAddressBookUtils::getArrayOfContactsWith(int mask, int requirement) {
    (void)requirement;
    Value directory = Value::dictionary();
    bool sms = OvPrivateSession::sharedInstance().isSMSMessagingSupported();
    auto people = AddressBook::people();
    // The key is the place in the whole book, and skipped people count: if person 0 has no name,
    // the next one is still "1".
    for (std::size_t i = 0; i < people.size(); ++i) {
        const auto& person = people[i];
        if (!person.firstName && !person.lastName)
            continue;
        Value entry = Value::dictionary();
        entry.set("name", nameOf(person));
        if ((mask & 8) && person.recordId != -1)
            entry.set("image", imageOf(person));
        // Counts the pairs taken from both lists; a pair with an empty label or value is not
        // taken.
        std::size_t values = 0;
        auto labelled = [&](const auto& pairs) {
            Value dict = Value::dictionary();
            for (const auto& [label, value] : pairs)
                if (!label.empty() && !value.empty()) {
                    dict.set(value, label);
                    ++values;
                }
            return dict;
        };
        if (mask & 2)
            entry.set("emaildict", labelled(person.emails));
        if ((mask & 4) && sms)
            entry.set("phonedict", labelled(person.phones));
        // People with nothing to write to are left out, so a mask of 8 alone gives an empty
        // directory, and 2 + 4 = 6 needs an address or a usable number.
        if (values > 0)
            directory.set(std::to_string(i), std::move(entry));
    }
    return directory;
}
