// Entry point of the installer.
int wmain()
{
    return 0;
}
