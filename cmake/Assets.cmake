# The pictures and the music the program carries: the name it looks each
# up by (findResource) and its file. Every build packs them from this list:
# the Linux build into the executable (cmake/EmbedAssets.cmake), the Windows
# build as resources of the program beside its icon (cmake/Windows.cmake),
# the browser build into its data package (cmake/Web.cmake).
set(INVITATION_ASSET_NAMES PIC1 PIC2 PIC3 PIC4 PIC5 KIVO OXMMUSIC)
set(INVITATION_ASSET_FILES
  assets/PIC1.tga assets/PIC2.tga assets/PIC3.tga assets/PIC4.tga assets/PIC5.tga
  assets/KIVO.tga assets/OXMMUSIC.xm)
