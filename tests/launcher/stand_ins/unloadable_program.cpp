// A program the loader cannot start: the library it needs is built where no search path leads.
extern "C" int morvane_stand_in_symbol();

int main()
{
    return morvane_stand_in_symbol();
}
