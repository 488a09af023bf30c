# Build settings every Kavel target shares.
add_library(kavel_common_config INTERFACE)
target_compile_definitions(kavel_common_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS
)
target_compile_options(kavel_common_config INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  -Wshadow=local -Wcast-qual -Wformat=2
  $<$<BOOL:${KAVEL_WARNINGS_AS_ERRORS}>:-Werror>
)
