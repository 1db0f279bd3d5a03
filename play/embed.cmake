# Writes OUTPUT, the bytes of INPUT as a list of C++ character literals, for
# a source that keeps a DOS program in the executable (the play command
# writes it out for DOSBox, so that there is no file to find). The source
# itself stays in the source tree: a path of the build tree in the
# executable would make two builds differ.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT} "${bytes}\n")
