# The real root window, under Xvfb like the app.
vel_add_test(tst_app_window QUICK XVFB SOURCES app/window/tst_app_window.cpp TIMEOUT 240)
# A keyboard user's walk through the real root window with real playback.
vel_add_test(tst_keyboard_journey QUICK XVFB SOURCES app/window/tst_keyboard_journey.cpp TIMEOUT 300)
# Where keys move focus on the real root window, in both languages and widths.
vel_add_test(tst_keyboard_focus QUICK XVFB SOURCES app/window/tst_keyboard_focus.cpp TIMEOUT 300)
# What floats over the pages of the real root window, in both languages and widths.
vel_add_test(tst_shell_layers QUICK XVFB SOURCES app/window/tst_shell_layers.cpp TIMEOUT 420)
# Where focus goes after moves that are not arrows, and what a guest is shown,
# on the real root window in both languages.
vel_add_test(tst_keyboard_pages QUICK XVFB SOURCES app/window/tst_keyboard_pages.cpp TIMEOUT 300)
# A signed-in member's library and playlists by keys on the real root window,
# in both languages and widths.
vel_add_test(tst_keyboard_library QUICK XVFB SOURCES app/window/tst_keyboard_library.cpp TIMEOUT 300)
# The full player over a film and an episode by keys on the real root window
vel_add_test(tst_keyboard_player QUICK XVFB SOURCES app/window/tst_keyboard_player.cpp TIMEOUT 600)
# Measured places of pages on the real root window, in both languages and widths.
vel_add_test(tst_page_layout QUICK XVFB SOURCES app/window/tst_page_layout.cpp TIMEOUT 240)
# Lists built again or reopened come back at the row left, by keys on the real
# root window, in both languages.
vel_add_test(tst_keyboard_lists QUICK XVFB SOURCES app/window/tst_keyboard_lists.cpp TIMEOUT 600)
# What presses do on the real root window: a card's Play, rows opened by any
# activate key, a key with a modifier left alone, the first focus of a reset
# link, a pointer's suggestion; in both languages.
vel_add_test(tst_keyboard_press QUICK XVFB SOURCES app/window/tst_keyboard_press.cpp TIMEOUT 300)
# Where the first focus stands when the real root window opens, before and
# after the first key, in both languages.
vel_add_test(tst_keyboard_start QUICK XVFB SOURCES app/window/tst_keyboard_start.cpp TIMEOUT 300)
# Profile pages and sheets on the real root window, in both languages.
vel_add_test(tst_profile_pages QUICK XVFB SOURCES app/window/tst_profile_pages.cpp TIMEOUT 300)
# What was downloaded plays with the service gone, after a restart chosen to go
# on offline, by keys on the real root window, in both languages.
vel_add_test(tst_offline_window QUICK XVFB SOURCES app/window/tst_offline_window.cpp TIMEOUT 300)
# Downloads found again after a lost journal beside the person's copies of
# them, deleted by keys on the real root window, in both languages.
vel_add_test(tst_found_downloads_window QUICK XVFB SOURCES app/window/tst_found_downloads_window.cpp TIMEOUT 240)
# The settings page of a signed-in member by keys on the real root window, in
# both languages: whole rings, arrows, the Telegram sheet and a linked chat's
# date, the devices page, a language switch and the push switch.
vel_add_test(tst_keyboard_settings QUICK XVFB SOURCES app/window/tst_keyboard_settings.cpp TIMEOUT 300)
# Where a keyboard user lands and whether its ring shows whole and standing
# out, on the real root window in both languages: the sent reset page, the
# filter and sign-out sheets as they open, Home after signing in or up, the
# guest sidebar's buttons, the filter sheet's year slider.
vel_add_test(tst_keyboard_landing QUICK XVFB SOURCES app/window/tst_keyboard_landing.cpp TIMEOUT 300)

# Where Escape leads after a sign-in and from the downloads page, by keys on
# the real root window with the app's sign-in and search over the emulator,
# in both languages.
vel_add_test(tst_keyboard_back QUICK XVFB SOURCES app/window/tst_keyboard_back.cpp TIMEOUT 300)

# What an earlier run kept in a data folder that cannot be written now, with
# the service gone, by keys on the real root window, in both languages.
vel_add_test(tst_readonly_window QUICK XVFB SOURCES app/window/tst_readonly_window.cpp TIMEOUT 300)

# The problem report, linked devices, album, podcast, avatars, an artist's
# releases per profile and Explore by keys on the real root window, signed in
# over the emulator, in both languages and widths.
vel_add_test(tst_keyboard_forms QUICK XVFB SOURCES app/window/tst_keyboard_forms.cpp TIMEOUT 420)

# A page unit that fails to load, by keys on the real root window: the
# spinner, the retry, "Reload", Escape, and the page once it loads; in both
# languages and widths.
vel_add_test(tst_deferred_window QUICK XVFB SOURCES app/window/tst_deferred_window.cpp TIMEOUT 300)

# How pages stand and read on the real root window, in both languages and
# widths: the offline pill beside the titles, the rails' See all chevron, the
# sign-in backdrop down to the window's bottom, the release cards, an empty
# field's caret.
vel_add_test(tst_page_presentation QUICK XVFB SOURCES app/window/tst_page_presentation.cpp TIMEOUT 300)
# The start on the real root window with its gate, by keys in both languages:
# the service out of reach, "Continue offline" opens the app offline at once,
# and the gate's way out.
vel_add_test(tst_gate_window QUICK XVFB SOURCES app/window/tst_gate_window.cpp TIMEOUT 120)

# Downloads started by keys on the real root window as the app wires them,
# over the emulator's manifests: the dot, a page left during the lookup, the
# player's download; in both languages.
vel_add_test(tst_keyboard_downloads QUICK XVFB SOURCES app/window/tst_keyboard_downloads.cpp TIMEOUT 300)

# A podcast episode opened from a search card by keys on the real root
# window, over the emulator, plays where any other card opens a page; in
# both languages.
vel_add_test(tst_episode_window QUICK XVFB SOURCES app/window/tst_episode_window.cpp TIMEOUT 300)

# The shell's own stops by keys on the real root window, in both languages,
# wide and narrow, for a guest and a member: the sidebar, its toggle and
# account buttons, the tab bar and its More tab, and the pages they open.
vel_add_test(tst_keyboard_shell QUICK XVFB SOURCES app/window/tst_keyboard_shell.cpp TIMEOUT 300)

# The downloads page by keys across changes of identity (a sign-in from the
# sidebar that comes back to it, a session the service ends, a profile
# switch), on the real root window after the app's whole start-up over the
# emulator: where the ring goes; in both languages and widths.
vel_add_test(tst_downloads_identity_window QUICK XVFB SOURCES app/window/tst_downloads_identity_window.cpp TIMEOUT 300)
add_dependencies(tst_downloads_identity_window velnoria-service-emulator)
