# Values fixed when the build is configured: the application's identity and optional sign-in values.
set(KAVEL_BUNDLE_IDENTIFIER "app.kavel.Kavel" CACHE STRING "Application identifier (also the sign-in callback URL scheme)")
set(KAVEL_BUILD_NUMBER "1" CACHE STRING "Build number")
set(KAVEL_SUPABASE_URL "" CACHE STRING "Hosted auth project URL compiled into the bundle information")
set(KAVEL_SUPABASE_ANON_KEY "" CACHE STRING "Hosted auth project anon key compiled into the bundle information")
set(KAVEL_GOOGLE_CLIENT_ID "" CACHE STRING "Google OAuth client identifier compiled into the bundle information")
set(KAVEL_GOOGLE_REVERSED_CLIENT_ID "" CACHE STRING "Reversed Google OAuth client identifier compiled into the bundle information")
set(KAVEL_APPLE_SIGN_IN_RELAY_URL "" CACHE STRING "https address of the redirect relay for Sign in with Apple")
set(KAVEL_DATA_INSTALL_DIR "share/kavel" CACHE STRING "Data directory under the install prefix")
set(KAVEL_PACKAGE_ENV_FILE "${PROJECT_SOURCE_DIR}/config/development.env" CACHE FILEPATH
    "Sign-in values installed as <prefix>/share/kavel/.env")
