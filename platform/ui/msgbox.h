#pragma once
// MsgBox and InputBox with VB's flags and return codes, and the maker's
// message-box helper (show a text, ask yes or no, show an error, test whether
// a file exists). All of them go through the interaction service, so tests
// answer them.
#include <string>
#include <utility>

#include "platform/vb/error.h"

namespace ui {

// MsgBox buttons, icons, default button and modality (added together).
enum : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512, vbDefaultButton4 = 768,
    vbApplicationModal = 0, vbSystemModal = 4096, vbMsgBoxHelpButton = 16384,
    vbMsgBoxSetForeground = 65536, vbMsgBoxRight = 524288, vbMsgBoxRtlReading = 1048576
};
// What MsgBox returns.
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The title defaults to App.Title.
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = {});
// The entered text; "" when the user cancelled.
std::string InputBox(const std::string& prompt, const std::string& title = {}, const std::string& defaultText = {});

// The maker's message-box helper.
namespace MessageHelper {
void ShowText(const std::string& text, const std::string& title = {});
bool AskYesNo(const std::string& text, const std::string& title = {});
// The error's description, with its number and source below it.
void ShowError(const vb::Error& e, const std::string& title = {});
// The description and source ShowError shows: the data-access objects'
// English texts and a missing component's class told in Chinese.
std::pair<std::string, std::string> ErrorWords(const vb::Error& e);
// Whether a file exists ("\" separators are accepted).
bool FileExists(const std::string& path);
}  // namespace MessageHelper

}  // namespace ui
