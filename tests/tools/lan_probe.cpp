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
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "ExitCodes.h"
#include "JsonLine.h"
#include "NetnsGuard.h"
#include "UnitProtocol.h"

namespace {

void Listen(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[2048];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return;
        }
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            return;
        }
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        std::cout << quernet::sim::JsonLine()
                         .Text("from", address)
                         .Text("bytes", std::string_view(buffer, static_cast<std::size_t>(n)))
                         .Str()
                  << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--from" || (argc - 3) % 2 != 0) {
        std::cerr
            << "usage: lan_probe --from ADDR [send TEXT | listen MS | sleep MS | mark TEXT]...\n";
        return quernet::EXIT_USAGE;
    }
    if (!quernet::InPrivateNetworkNamespace()) {
        std::cerr << quernet::NetnsRefusal("lan_probe");
        return quernet::EXIT_NO_NAMESPACE;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        inet_pton(AF_INET, argv[2], &local.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("lan_probe: socket");
        return quernet::EXIT_FAILED;
    }
    sockaddr_in units{};
    units.sin_family = AF_INET;
    units.sin_port = htons(quernet::UNIT_PORT);
    units.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string step = argv[i];
        const std::string value = argv[i + 1];
        if (step == "send") {
            if (sendto(fd, value.data(), value.size(), 0, reinterpret_cast<sockaddr*>(&units),
                       sizeof units) != static_cast<ssize_t>(value.size())) {
                std::perror("lan_probe: sendto");
                return quernet::EXIT_FAILED;
            }
        } else if (step == "listen") {
            Listen(fd, std::atoi(value.c_str()));
        } else if (step == "mark") {
            std::cout << quernet::sim::JsonLine().Text("mark", value).Str() << std::endl;
        } else if (step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else {
            std::cerr << "lan_probe: unknown step " << step << '\n';
            return quernet::EXIT_USAGE;
        }
    }
    close(fd);
    return 0;
}
