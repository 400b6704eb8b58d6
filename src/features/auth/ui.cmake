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
  features/auth/AuthGlowPath.qml
  features/auth/HubRowGroup.qml
  features/auth/LoginScreen.qml
  features/auth/RegisterScreen.qml
  features/auth/ForgotPasswordScreen.qml
  features/auth/ResetPasswordScreen.qml
  features/auth/SocialAuthButtons.qml
  features/auth/GoogleGLogo.qml
  features/auth/AvatarImage.qml
  features/auth/AvatarPackPickerSheet.qml
  features/auth/AccountEditScreen.qml
  features/auth/SignInRequest.qml
)
# The Google button's painted brand mark (velui: a Quick item).
target_sources(velui PRIVATE
  features/auth/google_g_mark_painter.h features/auth/google_g_mark_painter.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/auth)
