dazo_fuzzer(url SOURCES url_fuzzer.cc LIBS platform_url)
