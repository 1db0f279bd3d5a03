# Writes OUTPUT, a C++ source whose function NAME (declared in HEADER)
# returns the bytes of INPUT: a DOS program that the play command writes
# out for DOSBox, kept in the executable so that there is no file to find.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Made from ${INPUT} at build time.\n"
     "#include \"${HEADER}\"\n\n"
     "namespace play {\n\n"
     "std::string_view ${NAME}()\n{\n"
     "    static constexpr char bytes[] = {${bytes}};\n"
     "    return {bytes, sizeof bytes};\n}\n\n"
     "} // namespace play\n")
