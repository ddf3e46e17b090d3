// lan_probe: the computer's side of a simulated LAN for tests: broadcasts texts to the units'
// port and prints what comes back, one JSON object per line.
//
//   lan_probe --from ADDR STEP...
//     send TEXT   broadcast TEXT to 255.255.255.255:8001
//     listen MS   print {"from":..,"bytes":..} for every datagram received within MS ms
//     sleep MS    wait without reading
//     mark TEXT   print {"mark":TEXT}, to tell the steps apart in the output

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "ExitCodes.h"
#include "LogLine.h"
#include "NetnsGuard.h"
#include "PosixCalls.h"
#include "ShownText.h"
#include "UdpSocket.h"
#include "UnitProtocol.h"

namespace {

// Runs a scripted exchange over one UDP socket: main checks the arguments, the network namespace
// and the source address, opens the socket, then carries out the step/value pairs strictly in
// order, calling Listen for the reading steps. Since the steps share that socket, a datagram that
// reaches it during a sleep waits in the kernel's receive queue until a later listen prints it.
// Listen fixes its end time once, so steady traffic can't stretch the window, and a failed poll or
// receive ends it early without a message.
void Listen(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::array<char, 2048> buffer{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // The count is tested before poll because a negative timeout would make poll wait without
        // limit. The cast truncates, so 0.7 ms left counts as 0 and ends the window.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return;
        }
        const auto received = quernet::posix::RecvFrom(fd, buffer);
        if (!received) {
            return;
        }
        in_addr from{};
        from.s_addr = htonl(received.Value().from.address);
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from, address, sizeof address);
        // The buffer is reused and not terminated, so the length keeps out leftovers of a longer
        // earlier datagram and preserves NUL bytes.
        const std::string_view bytes(buffer.data(), received.Value().stored);
        std::cout << quernet::cli::JsonLine(
                         {{"from", address}, {"bytes", quernet::cli::Latin1ToUtf8(bytes)}})
                  << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Steps come in pairs after three fixed arguments: "--from ADDR send hi" gives argc 5, and 5 -
    // 3 is even.
    if (argc < 3 || std::string(argv[1]) != "--from" || (argc - 3) % 2 != 0) {
        std::cerr
            << "usage: lan_probe --from ADDR [send TEXT | listen MS | sleep MS | mark TEXT]...\n";
        return quernet::EXIT_USAGE;
    }
    // Must stay ahead of opening the socket, so that nothing is broadcast outside a private
    // namespace.
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("lan_probe");
        return quernet::EXIT_NO_NAMESPACE;
    }
    in_addr local{};
    if (inet_pton(AF_INET, argv[2], &local) != 1) {
        std::cerr << "lan_probe: --from takes an IPv4 address, not " << argv[2] << '\n';
        return quernet::EXIT_USAGE;
    }
    const auto socket =
        quernet::UdpSocket::Open({.address = ntohl(local.s_addr), .broadcast = true});
    if (!socket) {
        std::cerr << "lan_probe: socket: " << std::strerror(socket.Error()) << '\n';
        return quernet::EXIT_FAILED;
    }
    const int fd = socket.Value().Fd();
    const quernet::posix::Endpoint units{quernet::LIMITED_BROADCAST, quernet::UNIT_PORT};
    // A step name is checked only when its turn comes, so the steps before an unknown one have
    // already run.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string step = argv[i];
        const std::string value = argv[i + 1];
        if (step == "send") {
            const auto sent = quernet::posix::SendTo(fd, value, units);
            if (!sent) {
                std::cerr << "lan_probe: sendto: " << std::strerror(sent.Error()) << '\n';
                return quernet::EXIT_FAILED;
            }
            if (sent.Value() != value.size()) {
                std::cerr << "lan_probe: sendto sent " << sent.Value() << " bytes only\n";
                return quernet::EXIT_FAILED;
            }
        } else if (step == "listen") {
            Listen(fd, std::atoi(value.c_str()));
        } else if (step == "mark") {
            std::cout << quernet::cli::JsonLine({{"mark", quernet::cli::Latin1ToUtf8(value)}})
                      << std::endl;
        } else if (step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else {
            std::cerr << "lan_probe: unknown step " << step << '\n';
            return quernet::EXIT_USAGE;
        }
    }
    return 0;
}
