import collections
import datetime
import json
import math
import pathlib
import re

print(json.dumps({'pi': round(math.pi, 3)}))
