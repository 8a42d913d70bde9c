/*
 * Builds the production services once and lends their addresses to a single Services struct that
 * the window's handlers use. setParentWindow later gives the dialog objects the main window to
 * appear over.
 */
#include "productionservices.h"

ProductionServices::ProductionServices()
    : m_store(Settings::Application), m_settings(m_store, &m_dialogs), m_pendingSaves(m_settings),
      m_commonDialog(m_fileChooser),
      m_mail(
          [this](const QString& key, const QString& fallback) {
              // The lambda reads the setting each time the mail program asks, so the mail program
              // sees the value as it stands then, not as it stood at construction.
              return m_settings.readSection(MailProgram::Section, key, fallback);
          },
          m_store.location(), m_desktop)
{
    m_mail.setDialogs(&m_dialogs);
    m_services.dialogs = &m_dialogs;
    m_services.settings = &m_settings;
    m_services.pendingSaves = &m_pendingSaves;
    m_services.commonDialog1 = &m_commonDialog;
    m_services.folderBrowser = &m_folderBrowser;
    m_services.desktop = &m_desktop;
    m_services.lifetime = &m_lifetime;
    m_services.mail = &m_mail;
}

void ProductionServices::setParentWindow(QWidget* window)
{
    m_dialogs.setParentWindow(window);
    m_fileChooser.setParentWindow(window);
    m_folderBrowser.setParentWindow(window);
}
