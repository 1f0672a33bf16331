// rockjaw_icons OUTDIR SIZE...: draws the desktop icon at each size into
// OUTDIR/SIZExSIZE/apps/rockjaw.png, the layout of an icon theme.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "icon.h"
#include "rock.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::cerr << "usage: rockjaw_icons OUTDIR SIZE...\n";
        return 1;
    }
    // Drawn once at full size and then averaged down for each requested size.
    const Image icon = renderIcon(kGameBoulderSeed);
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that isn't a number, and the size check below rejects it.
        const int size = std::atoi(argv[i]);
        const fs::path folder =
            fs::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code error;
        fs::create_directories(folder, error);
        // Any failure, whether a bad size, a folder that can't be made or a failed write, ends the
        // run with status 1.
        if (size <= 0 || error || !writeIconPng((folder / "rockjaw.png").string(), icon, size)) {
            std::cerr << "rockjaw_icons: cannot write " << (folder / "rockjaw.png").string()
                      << "\n";
            return 1;
        }
    }
    return 0;
}
