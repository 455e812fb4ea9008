import sys
import vro

for i in range(3):
    vro.add_line(0, 0, 100 * (i + 1), 50)
print("python", sys.version.split()[0], "lines", vro.count('LineObject'))
