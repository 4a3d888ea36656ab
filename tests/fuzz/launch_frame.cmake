# The frame a second launch hands to the running instance, read off a real
# socket. The reader is compiled in so that it carries the instrumentation.
dazo_fuzzer(launch_frame
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/launch_frame_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/platform/services/single_instance/launch_message.cc
  LIBS platform_base)
dazo_compiles_sources_of(launch_frame_fuzzer platform_single_instance_endpoint)
