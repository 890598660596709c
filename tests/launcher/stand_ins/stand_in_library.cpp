// The one symbol of the stand-in libraries. What matters to the loader is the versions a library defines
// (the .map file it is linked with), not what it does.
extern "C" int morvane_stand_in_symbol()
{
    return 0;
}
