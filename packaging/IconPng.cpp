// Build tool: renders the program icon (IDI_APP) into the PNG files of the desktop's icon theme,
// OUTPUT_DIR/<n>x<n>/apps/quernet.png for each size n given. Sizes above 16 come from the
// 32-pixel picture, scaled to the nearest pixel so that its pixels stay sharp.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "ExitCodes.h"
#include "ProgramResources.h"
#include "ResourceIds.h"
#include "ResourceRegistry.h"

namespace {

bool WriteIcon(const QString& dir, const QImage& picture, int pixels) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(pixels);
    const QImage image = picture.width() == pixels ? picture : picture.scaled(pixels, pixels);
    return QDir().mkpath(folder) && image.save(folder + QStringLiteral("/quernet.png"), "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
        return quernet::EXIT_USAGE;
    }
    quernet::RegisterProgramResources();
    const HICON icon = LoadIcon(IDI_APP);
    if (icon == nullptr) {
        std::fprintf(stderr, "%s: the program has no icon %u\n", argv[0], IDI_APP);
        return quernet::EXIT_FAILED;
    }
    const QImage small(icon->image16);
    const QImage big(icon->image32);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    for (int arg = 2; arg < argc; ++arg) {
        const int pixels = std::atoi(argv[arg]);
        if (pixels <= 0 || !WriteIcon(dir, pixels <= 16 ? small : big, pixels)) {
            std::fprintf(stderr, "%s: cannot write the icon of size '%s'\n", argv[0], argv[arg]);
            return quernet::EXIT_FAILED;
        }
    }
    return 0;
}
