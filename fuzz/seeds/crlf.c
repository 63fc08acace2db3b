int a;
int f()
{
}
