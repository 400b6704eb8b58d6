# Texts in English and Persian, and the current language. The text classes
# are generated from the tables in l10n/ at build time.
file(GLOB VEL_TEXT_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/l10n/*.jsonl)
set(VEL_TEXT_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/l10n)
add_custom_command(
  OUTPUT ${VEL_TEXT_OUT}/app_localizations.h ${VEL_TEXT_OUT}/app_localizations.cpp ${VEL_TEXT_OUT}/l10n_object.h
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/l10n/gen_texts.py ${VEL_TEXT_OUT} ${VEL_TEXT_TABLES}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/l10n/gen_texts.py ${VEL_TEXT_TABLES}
  COMMENT "Generating the text classes"
  VERBATIM)
target_sources(velcore PRIVATE
  core/l10n/app_language.h core/l10n/app_language.cpp
  core/l10n/l10n_support.h core/l10n/l10n_support.cpp
  core/l10n/l10n_object.cpp core/l10n/custom_texts.cpp
  ${VEL_TEXT_OUT}/app_localizations.h ${VEL_TEXT_OUT}/app_localizations.cpp ${VEL_TEXT_OUT}/l10n_object.h
)
target_include_directories(velcore PUBLIC ${VEL_TEXT_OUT})
target_link_libraries(velcore PUBLIC ICU::uc ICU::i18n)
