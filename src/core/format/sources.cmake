# Digits, dates, counts, sizes and the copy tables of service keys.
target_sources(velcore PRIVATE
  core/format/localized.h
  core/format/bidi.h core/format/bidi.cpp
  core/format/digits.h core/format/digits.cpp
  core/format/release_date.h core/format/release_date.cpp
  core/format/number_format.h core/format/number_format.cpp
  core/format/html_entities.h core/format/html_entities.cpp
  core/format/copy_tables.h core/format/copy_tables.cpp
)
