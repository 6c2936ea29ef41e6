// nim_art: draws the built-in pictures into <source folder>/resources/bitmaps/ (the toolkit's interface
// images into its interface/ folder) and the contact sheet into
// <source folder>/docs/art/contact_sheet.png. A developer runs it after changing the art or the layout
// (build/bin/nim_art .), and commits the pictures.

#include "tools/art/art_sheets.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef NIM_ART_FONT_DIR
#define NIM_ART_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

using namespace nim_art;

static bool make_folder(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        {
            std::perror(part.c_str());
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <source folder>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string bitmaps = root + "/resources/bitmaps/";
    const std::string docs = root + "/docs/art/";
    art_font font(std::string(NIM_ART_FONT_DIR) + "/DejaVuSans.ttf");
    art_font bold(std::string(NIM_ART_FONT_DIR) + "/DejaVuSans-Bold.ttf");
    if (!font.ok() || !bold.ok() || !make_folder(bitmaps + "interface") || !make_folder(docs))
        return 1;

    std::vector<canvas> pictures;
    std::vector<std::string> names;
    pictures.push_back(draw_interface_sheet());
    names.push_back("interface.png");
    for (int language = 0; language < k_languages; ++language)
    {
        pictures.push_back(draw_elements_sheet(language, font));
        names.push_back(std::string("elements_") + k_language_names[language] + ".png");
    }
    pictures.push_back(draw_map());
    names.push_back("map.png");
    pictures.push_back(draw_background());
    names.push_back("background.png");

    bool ok = true;
    std::vector<named_picture> listed;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const bool opaque = names[i] == "background.png";
        ok = write_png(pictures[i], bitmaps + names[i], !opaque) && ok;
        listed.push_back({names[i].c_str(), &pictures[i]});
    }
    // The toolkit's images stay off the contact sheet, whose page is laid out for the installer's pictures.
    for (const auto& [name, picture] : draw_toolkit_images())
        ok = write_png(picture, bitmaps + "interface/" + name, name != "palette.png") && ok;
    // The banner is the installer's alone and stays off the contact sheet too, whose page is laid out.
    ok = write_png(draw_banner(bold), bitmaps + "banner.png", true) && ok;
    for (const auto& [name, picture] : draw_carousel_pictures())
        ok = write_png(picture, bitmaps + "interface/" + name, false) && ok;
    const canvas contact = draw_contact_sheet(listed.data(), static_cast<int>(listed.size()), font, bold);
    ok = write_png(contact, docs + "contact_sheet.png", false) && ok;
    return ok ? 0 : 1;
}
