# Sign-in, the session and the account.
target_sources(velcore PRIVATE
  features/auth/session.h features/auth/session.cpp
  features/auth/google_auth_gateway.h
  features/auth/desktop_google_sign_in.h features/auth/desktop_google_sign_in.cpp
  features/auth/google_sign_in_factory.h features/auth/google_sign_in_factory.cpp
  features/auth/auth_repository.h features/auth/auth_repository.cpp
  features/auth/remote_auth_repository.h features/auth/remote_auth_repository.cpp
  features/auth/auth_support.h features/auth/auth_support.cpp
  features/auth/auth_controller.h features/auth/auth_controller.cpp
  features/auth/account.h features/auth/account.cpp features/auth/account_edit_controller.cpp
  features/auth/auth_kit.h features/auth/auth_kit.cpp
  features/auth/sign_in_pages.h features/auth/sign_in_pages.cpp
  features/auth/account_edit_page.h features/auth/account_edit_page.cpp
  features/auth/autofill_port.h
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/auth)
target_link_libraries(velcore PUBLIC Qt6::HttpServer)
