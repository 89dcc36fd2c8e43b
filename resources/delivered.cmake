# The one list of what is delivered beside the program. The build lays these out in build/app/
# (rules in resources/CMakeLists.txt), the package installs them to share/brenlow/, and the
# program copies them into a user's data folder: the database once, the program files whenever a
# newer version brings a changed one (a copy the school changed is kept as NAME.~N~).
# A new delivered file or folder: add its name here and a rule that makes it in build/app/.

# The empty database: copied into a new data folder only, never replaced.
set(BRENLOW_DELIVERED_DATABASE Brenlow.db)
# Program files, and folders with a trailing slash; a missing file is skipped (ClientRes.rcc is
# optional).
set(BRENLOW_PROGRAM_FILES exportformat.json tip.txt advice.txt ClientRes.rcc Template/ help/)
