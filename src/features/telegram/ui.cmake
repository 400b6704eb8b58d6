# telegram: pages and views (velui).
qt_target_qml_sources(velui QML_FILES
  features/telegram/TelegramConnectSheet.qml
  features/telegram/TelegramConnectionRow.qml
  features/telegram/TelegramSettingsSection.qml
)
