# cmake -DSCRIPT=FILE -DTEMPLATE=FILE.in -DHEADER=OUT -P Embed.cmake: the
# script's text into the header made from the template, at build time.
file(READ ${SCRIPT} ROCKJAW_HALL_PAGE_SCRIPT)
configure_file(${TEMPLATE} ${HEADER} @ONLY)
