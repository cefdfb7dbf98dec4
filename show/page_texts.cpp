#include "show/page_texts.h"

#include <cstddef>

namespace {

// Every closing line is padded to the same width, so the key prompt stands
// well apart from the page number and ends near the right edge on every page.
constexpr std::size_t kClosingLineWidth = 83;

std::string closingLine(int page, const std::string& prompt) {
  const std::string left = "Page " + std::to_string(page) + " / 4";
  return left + std::string(kClosingLineWidth - left.size() - prompt.size(), ' ') + prompt + "\n";
}

const std::string kContinue = "(Press SPACE to continue)";
const std::string kReadAgain = "(Press SPACE to read again - ESC to quit)";

}  // namespace

// The lines are drawn about 17 pixels to the em without antialiasing, so the
// wording keeps to characters whose strokes are at least a pixel thick there:
// the bars of "#", for one, vanish and it reads as "//".
//
// Non-ASCII letters are written as Latin-1 escapes so the source stays ASCII
// whatever the editor's encoding. Each escape ends its literal, since a hex
// escape would otherwise swallow any hex digit that follows it.
const std::string pageTexts[4] = {
    "DUSKA TARNIK III\n"
    "----------------\n"
    ".info\n"
    "   V\xE4"
    "lkommen to Duska Tarnik III, a party for the scene only.\n"
    "   22-24 September 2006 in Horvalla, Zad Izo, Sweden.\n"
    "   Doors open Friday at 18:00 and close Sunday at 14:00.\n"
    "   Address: Kvarnbacken 4, Horvalla. Follow the smoke.\n"
    "\n"
    ".main\n"
    "   A new party, same cold barn: no heating, but fire, demos and loud music.\n"
    "   September nights in Zad Izo are cold, so bring a warm sleeping bag and a mattress.\n"
    "   Wool socks, a hat and a thermos won't hurt either.\n"
    "   Bring your computer and a power strip; we bring the power.\n"
    "\n"
    ".tickets\n"
    "   Entrance is 150 SEK for the weekend, cash at the door.\n"
    "   Or pay in advance to postgiro 123 45 67-8, handle and group on it.\n"
    "   Pay in advance and skip the queue.\n"
    "\n"
    ".net\n"
    "   Web:  www.duskatarnik.se\n"
    "   Chat: channel duskatarnik on irc.barnnet.se\n"
    "\n"
    "\n" +
        closingLine(1, kContinue),

    "\n"
    ".ghetto bin\n"
    "   The Ghetto bin will burn again, all night long.\n"
    "   Stand close, warm your hands, feed it a log now and then.\n"
    "\n"
    ".grill\n"
    "   The Grill will be back! Burgers and sausages all weekend.\n"
    "   Our grill crew stands in the cold so you don't have to.\n"
    "   Be nice to them, they hold the ketchup.\n"
    "\n"
    ".inside room\n"
    "   Too cold? The room inside has heat, sofas and coffee.\n"
    "\n"
    ".compos\n"
    "   Demo, Amiga, PC, Mac, music and graphics.\n"
    "   Rules and deadlines on www.duskatarnik.se\n"
    "\n"
    "\n" +
        closingLine(2, kContinue),

    "\n"
    ".yeah!\n"
    "   So you want to come? Good! The easy way is a taxi.\n"
    "   Tell the driver: Kvarnbacken 4, Horvalla, Zad Izo.\n"
    "   From Vettersund: 25 minutes, about 300 SEK.\n"
    "   Four people in one taxi: less than a beer each.\n"
    "   If the driver gets lost, look for the smoke.\n"
    "\n"
    ".the VIP-alternative\n"
    "   Mail us before the party and we'll pick you up\n"
    "   at Vettersund station in the party car. Free!\n"
    "   But it's no limo: five people, packed tight.\n"
    "\n"
    ".by bus\n"
    "   Bus 214 from Vettersund central station to Kallby.\n"
    "   Get off at \"Horvalla kyrka\", walk ten minutes.\n"
    "\n"
    ".by plane\n"
    "   Nearest airport: Vettersund, 20 minutes by bus to town.\n"
    "   International flights land in Stockholm, then three\n"
    "   hours by train to Vettersund (last train Friday 18:40).\n"
    "   Low-fare flights land at Kallby, then 90 minutes by\n"
    "   shuttle bus to Vettersund. Change to bus 214, or call us.\n"
    "\n"
    ".more info\n"
    "   Maps, timetables and phone numbers on www.duskatarnik.se\n"
    "\n" +
        closingLine(3, kContinue),

    "\n"
    "\n"
    "\n"
    ".credz\n"
    "   Code: Brask / Halmbalen Crew\n"
    "   Graphics: Pixelfrost / Halmbalen Crew\n"
    "   Music: Lurv / Snowplough Orchestra\n"
    "   Text: Kvast / Halmbalen Crew\n"
    "   Party: the Duska Tarnik crew\n"
    "   Barn: a very patient farmer\n"
    "   Fire: the forest\n"
    "\n"
    ".greetz (and yeah, we sell out ;)\n"
    "   Lingonbyte - Hayloft 64 - Stallfolket - Rostfria Pixlar\n"
    "   Cowbell Syndicate - Frostnypa - Kvarnhjul - Gr\xE4"
    "sklipparna\n"
    "   and everyone at the ghetto bin last year.\n"
    "\n"
    ".out-ro\n"
    "   Hej d\xE5"
    " for now! See you in the barn!\n"
    "\n"
    "\n" +
        closingLine(4, kReadAgain),
};
