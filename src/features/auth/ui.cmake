qt_target_qml_sources(velui QML_FILES
  features/auth/SessionBuilder.qml
  features/auth/SessionAvatar.qml
  features/auth/SidebarAccountCard.qml
  features/auth/ProfilePage.qml
  features/auth/GlassRow.qml
  features/auth/LogoutConfirmSheet.qml
  features/auth/AccountHeaderCard.qml
  features/auth/GuestView.qml
  features/auth/AuthenticatedView.qml
  features/auth/ProfileScreen.qml
  features/auth/ObscuredGlassTextField.qml
  features/auth/AuthScaffold.qml
  features/auth/LoginScreen.qml
  features/auth/RegisterScreen.qml
  features/auth/ForgotPasswordScreen.qml
  features/auth/ResetPasswordScreen.qml
)
