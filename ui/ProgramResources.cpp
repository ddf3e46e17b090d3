/*
 * Holds the program's texts and icon pictures as constant data and hands both over in one
 * registration call. The XPM files are included inside the namespace, so their arrays become its
 * members and can be named directly below.
 */
#include "ProgramResources.h"

#include "ResourceIds.h"
#include "ResourceRegistry.h"

namespace quernet {

// The icon's pictures: XPM files, each of which declares a static array of its own.
#include "AppIcon16.xpm"
#include "AppIcon32.xpm"

namespace {

// The dialog's code picks these texts by id. In the menu texts the ampersand marks the access key,
// so "&Minimize" answers to M. AppendSystemMenuItems leaves out an item whose text loads as empty.
// The literals of IDS_INFO_TEXT join into one string, so a line breaks only where a \n stands.
constexpr StringResource STRING_TABLE[] = {
    {IDS_MENU_ABOUT, "&About IP Configurator ..."},
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_TCPIP_PROBLEM, "Windows TCP/IP Problem"},
    {IDS_PROBLEM, "Problem"},
    {IDS_NO_UNITS, "No Units Found!"},
    {IDS_BAD_IP, "Wrong IP address entry!"},
    {IDS_BAD_NETMASK, "Wrong net mask entry!"},
    {IDS_BAD_GATEWAY, "Wrong Gateway entry!"},
    {IDS_UDP_CONFIG_ERROR, "UDP config error!"},
    {IDS_MENU_MINIMIZE, "&Minimize"},
    {IDS_INFO_TEXT,
     "Oltrix WEB IP Address Configurator:\n"
     "\n"
     "* The program file \"Quernet.exe\" can be copied into the desktop\n"
     "   of your PC. There is no setup or installation necessary.\n"
     "\n"
     "* The new IP configuration is sent via Ethernet and UDP broadcast\n"
     "   to the Oltrix Web-Server unit:\n"
     " - It is possible to configure the Oltrix Web-Server for all possible networks\n"
     "   and IP address ranges.\n"
     " - For this it is not necessary to reconfigure the IP settings of your computer.\n"
     " - The Oltrix Web-Server and the computer must be connected to each other\n"
     "   via one and the same physical Ethernet. It is also possible to use a\n"
     "   \"CrossOver\" Ethernet cable.\n"
     " - It is not possible to configure a unit if it is located behind a gateway.\n"
     " - To configure the 2nd IP address of an Oltrix Web-Server2 unit it is necessary\n"
     "   that it was setup with a Oltrix WEB Configurator dated Dec. 2007 (or newer).\n"
     "\n"
     "* Attention: The configuration process is not protected by a password!\n"
     "   Therefore it is possible to re-configure all Oltrix Web-Servers in the network!\n"},
    {IDS_MENU_INFO, "Info ..."},
};

}  // namespace

void RegisterProgramResources() {
    RegisterStringTable(STRING_TABLE);
    // IDI_APP is the id the main dialog's constructor passes to LoadIcon, so the pictures must be
    // registered before that dialog is constructed.
    RegisterIcon({IDI_APP, APP_ICON_32, APP_ICON_16});
}

}  // namespace quernet
