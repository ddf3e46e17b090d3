/*
 * Turns the text of a configuration command into a ReceivedCommand that holds either the new
 * settings or the reason why it is malformed. ParseCommand splits the text at blanks, keeps the
 * first field as the ID and lets Check judge the rest by the command number. A malformed command
 * still comes back with its ID, so the caller can find the unit first and look at the fault later.
 */
#include "ReceivedCommand.h"

#include <vector>

#include "UnitProtocol.h"

namespace quernet::sim {
namespace {

// Two blanks in a row give an empty field, so "A  5 1" has an empty command number and is unknown.
// Even an empty text gives one field, which lets ParseCommand read fields[0] without a check.
std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t blank; (blank = text.find(' ', start)) != std::string_view::npos;
         start = blank + 1) {
        fields.push_back(text.substr(start, blank - start));
    }
    fields.push_back(text.substr(start));
    return fields;
}

/// Reads the addresses fields[first...] into `addresses` (as many as `fields` are given).
bool ReadAddresses(const std::vector<std::string_view>& fields, std::size_t first,
                   std::initializer_list<std::uint32_t Interface::*> members,
                   Interface& addresses) {
    // Callers check the field count first, as nothing here stops i at the end.
    std::size_t i = first;
    for (std::uint32_t Interface::*member : members) {
        const auto address = ParseAddressSetting(fields[i++]);
        if (!address) {
            return false;
        }
        addresses.*member = *address;
    }
    return true;
}

std::string Check(ReceivedCommand& command, const std::vector<std::string_view>& fields) {
    if (fields.size() < 2) {
        return "no command number";
    }
    if (fields[1] == "5") {
        if (fields.size() == 3 && fields[2] == "1") {
            command.kind = ReceivedCommand::Kind::Dhcp;
            return {};
        }
        // Also reached by "ID 5 1 x", whose extra field makes it a malformed command 5.
        command.kind = ReceivedCommand::Kind::Fixed;
        if (fields.size() != 6 || fields[2] != "0") {
            return "command 5 needs \"1\" or \"0\" and three addresses";
        }
        const bool read = ReadAddresses(
            fields, 3, {&Interface::ip, &Interface::mask, &Interface::gw}, command.addresses);
        return read ? std::string() : "bad address in command 5";
    }
    if (fields[1] == "6") {
        command.kind = ReceivedCommand::Kind::SecondInterface;
        if (fields.size() != 5) {
            return "command 6 needs two addresses and the trailer token";
        }
        if (!ReadAddresses(fields, 2, {&Interface::ip, &Interface::mask}, command.addresses)) {
            return "bad address in command 6";
        }
        return fields[4] == TRAILER_TOKEN ? std::string() : "wrong trailer token";
    }
    return "unknown command";
}

}  // namespace

ReceivedCommand ParseCommand(std::string_view text) {
    const std::vector<std::string_view> fields = SplitAtBlanks(text);
    ReceivedCommand command;
    command.id = fields[0];
    command.fault = Check(command, fields);
    return command;
}

}  // namespace quernet::sim
