// rockjaw_icons OUTDIR: draws the desktop icon at every size into
// OUTDIR/SIZExSIZE/apps/rockjaw.png, the layout of an icon theme.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "icon.h"
#include "rock.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::cerr << "usage: rockjaw_icons OUTDIR\n";
        return 1;
    }
    for (int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path folder = fs::path(argv[1]) / name / "apps";
        std::error_code error;
        fs::create_directories(folder, error);
        if (error || !writeIconPng((folder / "rockjaw.png").string(), size, kGameBoulderSeed)) {
            std::cerr << "rockjaw_icons: cannot write " << (folder / "rockjaw.png").string()
                      << "\n";
            return 1;
        }
    }
    return 0;
}
