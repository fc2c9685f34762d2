#pragma once
// Qt's own texts in Brazilian Portuguese: the buttons of message boxes ("Sim", "Não"), the
// file dialogs Qt draws itself and Qt's messages.
class QCoreApplication;

namespace talvora {

// Makes pt_BR the default locale and installs Qt's catalogue qtbase_pt_BR.qm, taken from
// the program's own folder (where the Windows install puts it) or else from Qt's
// translations folder (Debian's qt6-translations-l10n). Returns false when neither holds
// it: the window then shows Qt's English texts. Call once, after creating the application.
bool instalar_traducoes(QCoreApplication& aplicacao);

}  // namespace talvora
