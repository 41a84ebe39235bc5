#pragma once
// The console page's pictures, all drawn here: the pictures stored with the
// page (title bar, the corner picture, the two title-bar buttons and their
// pointer) and the picture files that the page reads from the program
// folder (Graphics/SkinFile and Graphics/MainForm), which the build writes
// with the pagepictures tool.
#include <string>
#include <vector>

class QImage;

namespace console::page {

// Stored with the page.
QImage TitlePicture();                      // 1024 x 120
QImage TopPicture();                        // 180 x 52, the title bar's lower right corner
QImage ButtonPicture(int index, bool hover);  // 0 help 46 x 22, 1 web site 62 x 22
QImage ButtonPointer();                     // 32 x 32, the buttons' mouse pointer

// A module or function that gets an icon of its own: the file's base name
// (FIconName, FImage), its caption and the module it belongs to.
struct IconName {
    std::string name;
    std::string caption;
    int module = 0;
};

// Writes every picture file of the page under programFolder (the folders
// are made when missing): the skin pictures, the module pictures and an
// icon for each module and function named. Raises vb::Error 75 when a file
// cannot be written.
void WritePictureFiles(const std::string& programFolder, const std::vector<IconName>& modules,
                       const std::vector<IconName>& functions);

// The names of the skin folder's files, and of the module pictures.
const std::vector<std::string>& SkinFileNames();
const std::vector<std::string>& ModulePictureNames();

}  // namespace console::page
