/*
 * Owns the real service objects and hands them out through services(); endRequested passes on
 * whether the lifetime object has been asked to end.
 */
#pragma once

#include "commondialog.h"
#include "desktop.h"
#include "filechooser.h"
#include "folderbrowser.h"
#include "mailprogram.h"
#include "pendingsaves.h"
#include "programlifetime.h"
#include "qtdialogs.h"
#include "services.h"
#include "settings.h"
#include "settingsstore.h"

// The real dialogs, settings store and desktop, owned in one place.
class ProductionServices
{
public:
    ProductionServices();
    void setParentWindow(QWidget* window);
    Services& services() { return m_services; }
    bool endRequested() const { return m_lifetime.endRequested(); }

private:
    // Members are built in this order, and the constructor relies on it: m_dialogs and m_store
    // exist before m_settings takes them, m_settings before m_pendingSaves, m_fileChooser before
    // m_commonDialog and m_desktop before m_mail. Reordering them would hand over members not yet
    // built.
    QtDialogs m_dialogs;
    SettingsStore m_store;
    Settings m_settings;
    PendingSaves m_pendingSaves;
    QtFileChooser m_fileChooser;
    CommonDialog m_commonDialog;
    QtFolderBrowser m_folderBrowser;
    QtDesktop m_desktop;
    QtProgramLifetime m_lifetime;
    MailProgram m_mail;
    Services m_services;
};
