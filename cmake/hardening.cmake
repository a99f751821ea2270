# Release builds are hardened as Debian builds its packages: checked string and memory functions
# (which need the optimiser) and every symbol bound at start, so that the relocation table can
# be read-only. The sanitizer build keeps its own instrumentation instead.
if(NOT ZUV_SANITIZE)
    set(zuv_release_configs Release,RelWithDebInfo,MinSizeRel)
    add_compile_options("$<$<CONFIG:${zuv_release_configs}>:-D_FORTIFY_SOURCE=2>")
    add_link_options("$<$<CONFIG:${zuv_release_configs}>:LINKER:-z,relro,-z,now>")
endif()
