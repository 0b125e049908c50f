#pragma once

// Qt's own Czech texts, so that the standard dialogs and buttons (file dialogs, the buttons of Qt's
// boxes, edit menus) speak the language of the program's windows. The program's own texts are Czech
// in the code and need no translation.
//
// Installs the catalogue on the running application; false when Qt's Czech translation is not
// installed on the machine (the standard texts then stay English).
bool InstallQtCzechTranslation();
