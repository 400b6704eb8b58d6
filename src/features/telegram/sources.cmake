# Telegram: the service's endpoints, linking a chat, and sending songs (velcore).
target_sources(velcore PRIVATE
  features/telegram/telegram_share_repository.h features/telegram/telegram_share_repository.cpp
  features/telegram/telegram_link.h features/telegram/telegram_link.cpp
  features/telegram/telegram_send.h features/telegram/telegram_send.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/telegram)
