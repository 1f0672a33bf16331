# cmake -DNAME=kName -DSCRIPT=FILE -DHEADER=OUT -P Embed.cmake: a script's
# text as a C++ constant, made at build time.
file(READ ${SCRIPT} text)
file(WRITE ${HEADER} "// Made by CMake from ${SCRIPT}: a script the hall serves.\n"
  "const char ${NAME}[] = R\"embedded(${text})embedded\";\n")
