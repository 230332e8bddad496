# Build settings: placeholders under the reserved domain example.com; each can be overridden at run time by the
# environment variable named in core/config.h.
set(KELVORA_BACKEND_URL "https://backend.example.com" CACHE STRING "Hosted backend base address")
set(KELVORA_ANON_KEY "public-anon-key" CACHE STRING "Backend anonymous client key (public by design)")
set(KELVORA_API_URL "https://api.example.com" CACHE STRING "Application API server base address")
set(KELVORA_SITE_URL "https://kelvora.example.com" CACHE STRING "Product site address")
set(KELVORA_REVIEWER_EMAIL "" CACHE STRING "Reviewer address that signs in with a password (empty: none)")
set(KELVORA_CALENDAR_UID_DOMAIN "kelvora.example.com" CACHE STRING "Domain of exported calendar event identifiers")
set(KELVORA_CALENDAR_PAGE_URL "https://calendar.example.com/r" CACHE STRING "Outside calendar service's page")
set(KELVORA_APP_VERSION "1.0.10" CACHE STRING "Application version")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
