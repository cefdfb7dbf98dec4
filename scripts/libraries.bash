# Sourced by the scripts that build the show's libraries from source
# (build-windows.sh, build-linux-libraries.sh, build-web.sh): every library
# any of them builds, with the version built and where its source comes
# from. Each script builds those of its own list (its dependencies) by the
# recipes of scripts/library-recipes.bash; scripts/source-libraries.bash
# fetches and checks the sources by this table.

# The Debian source packages; the Debian revision is whatever bookworm has
# for the upstream version below.
declare -A debian_source=(
  [sdl2]=libsdl2 [freetype]=freetype [libglu]=libglu [ftgl]=ftgl [libopenmpt]=libopenmpt [kissfft]=kissfft
)
declare -A upstream_version=(
  [sdl2]=2.26.5 [freetype]=2.12.1 [libglu]=9.0.2 [ftgl]=2.4.0 [libopenmpt]=0.6.9 [kissfft]=131.1.0
  [sdl12-compat]=1.2.60 [sdl-image]=1.2.12 [gl4es]=1.1.6
)
# What Debian's registry lacks, from the third-party folder.
declare -A third_party_file=(
  [sdl12-compat]=sdl12-compat-release-1.2.60.tar.gz
  [sdl-image]=SDL_image-release-1.2.12.tar.gz
  [gl4es]=gl4es-1.1.6.tar.gz
)
declare -A third_party_sha256=(
  [sdl12-compat]=295d5bc0897a8a25ca343966adaf2f0d1054c0ba10acb73e37f31fe598e0fd36
  [sdl-image]=bc81fa6c024c5847256cf0a706c0cd07f36709b82803109fe8037dfc586e203f
  [gl4es]=3ebb24aa4e03529d2766a948a5079da8ca8fe83384b3c825e2954a371e064cee
)
declare -A third_party_origin=(
  [sdl12-compat]="libsdl-org/sdl12-compat, tag release-1.2.60, commit 43887001c05c64eb23eb5312c0f62e9841618700"
  [sdl-image]="libsdl-org/SDL_image, tag release-1.2.12, commit 220be3fd43a85921138072ed847b7e4bc5ad163e"
  [gl4es]="ptitSeb/gl4es, tag v1.1.6, commit c9895df34cd466c23bc60c2bd3db3d87e98fcbe7"
)
