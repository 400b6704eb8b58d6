vel_add_test(tst_manifest_resolution SOURCES core/playback/control/tst_manifest_resolution.cpp
  core/playback/control/fake_playback_service.h)
vel_add_test(tst_playback_controller SOURCES core/playback/control/tst_playback_controller.cpp
  core/playback/control/fake_playback_service.h)
vel_add_test(tst_playback_addresses SOURCES core/playback/control/tst_playback_addresses.cpp
  core/playback/control/fake_playback_service.h)
vel_add_test(tst_playback_end_to_end SOURCES core/playback/control/tst_playback_end_to_end.cpp)
vel_add_test(tst_playback_transport SOURCES core/playback/control/tst_playback_transport.cpp)
vel_add_test(tst_playback_wiring SOURCES core/playback/control/tst_playback_wiring.cpp
  core/playback/control/fake_playback_service.h)
vel_add_test(tst_playback_wiring_end_to_end SOURCES core/playback/control/tst_playback_wiring_end_to_end.cpp)
vel_add_test(tst_playback_decode SOURCES core/playback/control/tst_playback_decode.cpp)
